/*
 * Makes f return 2 through a Count local to its translation unit.
 */
namespace {
int Count(int){return 2;}
}
int f(){return Count(1);}
