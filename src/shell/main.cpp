// The demo: no arguments, no files, no settings; the whole show is built in.
#include "shell/main_loop.h"

int main() { return runShow(); }
