// A replacement of the C heap for one test executable: counts the allocations made while
// armed, makes the k-th of them fail, and remembers which blocks taken while armed are still
// held. operator new draws on malloc, so C++ allocations are covered too.
#ifndef TESTS_ALLOC_FAIL_FAILING_MALLOC_H
#define TESTS_ALLOC_FAIL_FAILING_MALLOC_H

#include <cstddef>

namespace failing_malloc {

// Starts counting from 0; the allocation numbered fail_at (1-based) returns null, 0 fails none.
void Arm(size_t fail_at);
void Disarm();

size_t Allocations();  // allocation requests counted since Arm
bool Failed();         // whether the chosen allocation was reached and refused
size_t HeldBlocks();   // blocks taken while armed and not freed since
size_t HeldBytes();
bool Overflowed();  // more blocks held at once than the tracker can follow

}  // namespace failing_malloc

#endif
