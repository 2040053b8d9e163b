#include "shell/program.h"
int main() { return 0; }
