// commander program.
int main() { return 0; }
