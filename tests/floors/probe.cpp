// Compiled with a library's own include directories and one header named by the test: it
// builds when that library may see the header, and fails when the header is not there for
// it.
#include PROBE_HEADER
