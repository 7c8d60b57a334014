// help program.
int main() { return 0; }
