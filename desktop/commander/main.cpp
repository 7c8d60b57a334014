// The commander VN4.
int main() { return 0; }
