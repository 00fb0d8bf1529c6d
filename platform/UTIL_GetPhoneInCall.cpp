#include "platform/UTIL_GetPhoneInCall.h"

// Answers with a constant, without asking a device or keeping state.
int UTIL_GetPhoneInCall()
{
    return 0;
}
