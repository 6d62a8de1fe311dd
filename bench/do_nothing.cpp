// The floor of the start-up benchmark: a process that starts and ends, built
// with the product's toolchain and flags.
int wmain() { return 0; }
