/* A small library that the LoadLibrary tests load by its Windows name. */
static int s_calls;

int Q5TestAdd(int a, int b) {
    ++s_calls;
    return a + b;
}

/* Calls so far: two loads of the library share this count. */
int Q5TestCalls(void) { return s_calls; }
