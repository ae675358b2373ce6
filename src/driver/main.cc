/*
 * Program entry point: passes the arguments to runKel and returns its exit status.
 */
#include "driver/driver.h"

int main(int argc, char** argv) { return kel::runKel(argc, argv); }
