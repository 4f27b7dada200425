/* The floor for a whole run: a minimal C program that starts, writes the program's title line with
   stdio, and ends. */
#include <stdio.h>

int main(void) {
  fputs("PROGRAMA PARA EL CALCULO DE VELMORAS\r\n", stdout);
  return 0;
}
