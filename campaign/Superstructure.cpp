#include "campaign/Superstructure.hpp"

namespace qar {

Superstructure g_superstructure;

}  // namespace qar
