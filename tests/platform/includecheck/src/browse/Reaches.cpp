// Sample for the include check: a system header outside platform/.
#include <QString>
#include <vector>
  #  include <sys/stat.h>
