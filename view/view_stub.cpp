// Placeholder until the presenters exist. Delete when implemented.
