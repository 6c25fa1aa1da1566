// Placeholder until the test support exists. Delete when implemented.
