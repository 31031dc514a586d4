# A U graph file of n vertices (n even, at least 4) forming one path, numbered so that a greedy
# start matches every inner edge pair and leaves the two ends free: the matching must then find
# one augmenting path through all n vertices. Usage: awk -v n=1000000 -f make_long_path.awk
BEGIN {
  print n, n - 1, "U"
  for (v = 1; v <= n; v++) {
    if (v == 1) { print 2, v, 0, 0; print n - 1, 1; print 2, 1 }
    else if (v < n - 2) { print 2, v, 0, 0; print v - 1, 1; print v + 1, 1 }
    else if (v == n - 2) { print 2, v, 0, 0; print v - 1, 1; print n, 1 }
    else if (v == n - 1) { print 1, v, 0, 0; print 1, 1 }
    else { print 1, v, 0, 0; print n - 2, 1 }
  }
}
