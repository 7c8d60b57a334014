namespace a { int Count(double){return 1;} }
using a::Count;
