// Placeholder until the catalog exists. Delete when implemented.
