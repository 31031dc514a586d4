1 M
