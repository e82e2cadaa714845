/* Compiled by ctest with -m32 -fsyntax-only, as C and as C++: the static
 * assertions in unrar.h then hold the records to their 32-bit layout. */
#include "rar/unrar.h"

#if UINTPTR_MAX != 0xFFFFFFFFu
#error "the layout check must be compiled for a 32-bit target"
#endif
