// Placeholder until the platform layer exists. Delete when implemented.
