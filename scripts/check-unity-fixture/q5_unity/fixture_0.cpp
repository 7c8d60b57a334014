// Two sources of one batch that each declare Count for themselves, one by a
// using-declaration, one in an unnamed namespace: check-unity.py must report
// the pair.
#include "../declares.cpp"
#include "../calls.cpp"
