/*
 * Makes the reader on the first call and keeps it until exit.
 */
#include "FuzzUnrar.h"

#include "archives/CTKUnrar.h"

namespace strivela::fuzz {

CTKUnrar& sharedUnrar()
{
    static CTKUnrar unrar;
    return unrar;
}

} // namespace strivela::fuzz
