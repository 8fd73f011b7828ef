#include "link/system.h"

#include <system_error>

QString SystemErrorText(int error)
{
    // Unlike strerror, which may share one buffer between threads.
    return QString::fromStdString(std::generic_category().message(error));
}
