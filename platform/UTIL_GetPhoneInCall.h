#pragma once

// 1 while a phone call is in progress, 0 otherwise. This build has no
// telephony: it is always 0. A telephony backend replaces this one file.
int UTIL_GetPhoneInCall();
