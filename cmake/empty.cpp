// Keeps a folder library valid while the folder has no source of its own.
