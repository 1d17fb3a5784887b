// PLACEHOLDER written by the lead so the tree builds; the terminal helper replaces this whole file.
