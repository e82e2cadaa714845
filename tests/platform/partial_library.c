/* A library with two of the three entry points the loader's test asks for. */
#define EXPORTED __attribute__((visibility("default")))
EXPORTED int first(void) { return 1; }
EXPORTED int second(void) { return 2; }
