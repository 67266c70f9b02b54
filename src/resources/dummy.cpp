// Placeholder until the pictures are added.
