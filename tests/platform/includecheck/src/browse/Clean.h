// Sample for the include check: nothing but Qt and the standard library.
#include <QString>
#include <cstdio>
// #include <unistd.h> in a comment is no include.
