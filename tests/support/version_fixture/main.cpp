// An executable that only carries a version block, read back by the version tests.
int main() { return 0; }
