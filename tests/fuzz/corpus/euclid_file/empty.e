0 E
