// Tobrix: the instrument's event-log viewer.
int main() { return 0; }
