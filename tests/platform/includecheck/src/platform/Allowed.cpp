// Sample for the include check: platform/ may use the system.
#include <dirent.h>
#include <sys/stat.h>
