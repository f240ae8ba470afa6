#include "app/AppForms.h"

int main(int argc, char* argv[]) { return tavix::RunTavix(argc, argv); }
