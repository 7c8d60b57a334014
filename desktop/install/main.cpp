// install program.
int main() { return 0; }
