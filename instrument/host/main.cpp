// zentor-q5: stand-in of the instrument's main program.
int main() { return 0; }
