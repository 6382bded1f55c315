/* The string record that crosses the call boundary, shared by C and C++ callers. */
#ifndef PCBAS_DESCRIPTOR_H
#define PCBAS_DESCRIPTOR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A BASIC string as the caller passes it: its length (0 to 32767; a negative length is
   taken as 0) and the address of its first byte. The library writes inside the bytes
   and never changes either field. */
typedef struct StringDescriptor {
  int16_t length;
  unsigned char* address;
} StringDescriptor;

#ifdef __cplusplus
}
#endif

#endif
