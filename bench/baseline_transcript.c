/* The floor for a long redirected run: a plain C program that holds the same dialogue as velmoras
   with stdio. It reads every answer (bytes up to a carriage return, line feeds ignored), converts it
   with strtod, writes each prompt, the "? " and the echo of the line read, integrates the section
   with the same statements in long double (squares and cubes as products), each stored in a float,
   and writes the six results in the program's number format.
   It keeps the same storage: two node arrays of 32768 floats and two per-area arrays from calloc.
   Only plain decimal answers are handled, and none is checked: the input is trusted. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define NODE_SLOTS 32768

static float nodeX[NODE_SLOTS], nodeY[NODE_SLOTS];

/* One answer: the bytes up to the next carriage return, echoed after "? "; 0 at the end of input. */
static float ReadAnswer(void) {
  char line[256];
  size_t n = 0;
  int c;
  fputs("? ", stdout);
  while ((c = getchar()) != EOF && c != '\r')
    if (c != '\n' && n < sizeof line - 1) line[n++] = (char)c;
  line[n] = '\0';
  fputs(line, stdout);
  fputs("\r\n", stdout);
  if (c == EOF) exit(0);
  return (float)strtod(line, NULL);
}

/* The number format: a sign position, at most 7 significant digits, fixed notation when the value
   has at most 7 digits before and after the point, else d.ddddddE+xx; then a blank and the line end. */
static void PrintReal(float value) {
  char e[32], digits[8], text[24];
  int n = 0, exponent, point, i, t = 0;
  if (value == 0) {
    fputs(" 0 \r\n", stdout);
    return;
  }
  snprintf(e, sizeof e, "%.6e", value < 0 ? -(double)value : (double)value);
  for (i = 0; e[i] != 'e'; ++i)
    if (e[i] != '.') digits[n++] = e[i];
  exponent = atoi(e + i + 1);
  while (n > 1 && digits[n - 1] == '0') --n;
  point = exponent + 1; /* digits before the point */
  text[t++] = value < 0 ? '-' : ' ';
  if (point - n >= -7 && point <= 7) {
    if (point <= 0) {
      text[t++] = '.';
      for (i = 0; i < -point; ++i) text[t++] = '0';
      for (i = 0; i < n; ++i) text[t++] = digits[i];
    } else {
      for (i = 0; i < point; ++i) text[t++] = i < n ? digits[i] : '0';
      if (n > point) {
        text[t++] = '.';
        for (i = point; i < n; ++i) text[t++] = digits[i];
      }
    }
    text[t] = '\0';
  } else {
    text[t++] = digits[0];
    if (n > 1) {
      text[t++] = '.';
      for (i = 1; i < n; ++i) text[t++] = digits[i];
    }
    snprintf(text + t, sizeof text - (size_t)t, "E%+03d", exponent);
  }
  fputs(text, stdout);
  fputs(" \r\n", stdout);
}

int main(void) {
  float areaCount, *nodeCount, *areaWeight, firstSlot = 1, offset = -1, area, slot, limit;
  float a, qy, qx, ix, iy, ixy, x1, y1, x2, y2, f1, f2, edge, wt;
  float tA = 0, tIx = 0, tIy = 0, tIxy = 0, tQx = 0, tQy = 0, xc, yc;
  long double y1s, y2s, x1s, x2s;
  int count;

  puts("PROGRAMA PARA EL CALCULO DE VELMORAS\r");
  puts("NUMERO DE AREAS\r");
  areaCount = ReadAnswer();
  count = (int)areaCount;
  nodeCount = calloc((size_t)count + 1, sizeof *nodeCount);
  areaWeight = calloc((size_t)count + 1, sizeof *areaWeight);
  if (nodeCount == NULL || areaWeight == NULL) return 1;
  for (area = 1; area <= areaCount; area = area + 1) {
    int i = (int)area;
    offset = offset + 1;
    fputs("# NUDOS DEL AREA", stdout);
    PrintReal(area);
    nodeCount[i] = ReadAnswer();
    puts("PESO AREA MACIZA=1,PESO AREA HUECA=-1\r");
    fputs("PESO DEL AREA", stdout);
    PrintReal(area);
    areaWeight[i] = ReadAnswer();
    puts("COORDENADAS EN SENTIDO ANTIHORARIO\r");
    limit = (float)((nodeCount[i] + -1.0L) + firstSlot);
    for (slot = firstSlot; slot <= limit; slot = slot + 1) {
      fputs("COORDENADA X NUDO#", stdout);
      PrintReal(slot - offset);
      nodeX[(int)slot] = ReadAnswer();
      fputs("COORDENADA Y NUDO#", stdout);
      PrintReal(slot - offset);
      nodeY[(int)slot] = ReadAnswer();
    }
    nodeX[(int)(nodeCount[i] + firstSlot)] = nodeX[(int)firstSlot];
    nodeY[(int)(nodeCount[i] + firstSlot)] = nodeY[(int)firstSlot];
    firstSlot = nodeCount[i] + firstSlot + 1;
  }

  firstSlot = 1;
  for (area = 1; area <= areaCount; area = area + 1) {
    int i = (int)area;
    a = qy = qx = ix = iy = ixy = 0;
    limit = (float)((nodeCount[i] + -1.0L) + firstSlot);
    for (edge = firstSlot; edge <= limit; edge = edge + 1) {
      x1 = nodeX[(int)edge];
      x2 = nodeX[(int)edge + 1];
      y1 = nodeY[(int)edge];
      y2 = nodeY[(int)edge + 1];
      x1s = (long double)x1 * x1;
      x2s = (long double)x2 * x2;
      y1s = (long double)y1 * y1;
      y2s = (long double)y2 * y2;
      a = (float)(((long double)x1 - x2) * ((long double)y1 + y2) / 2 + a);
      qy = (float)(((long double)y2 - y1) * ((x1s + (long double)x1 * x2) + x2s) / 6 + qy);
      qx = (float)(((long double)x1 - x2) * ((y1s + (long double)y1 * y2) + y2s) / 6 + qx);
      ix = (float)(((long double)x1 - x2) * (((y1s * y1 + y1s * y2) + y2s * y1) + y2s * y2) / 12 + ix);
      iy = (float)(((long double)y2 - y1) * (((x1s * x1 + x1s * x2) + x2s * x1) + x2s * x2) / 12 + iy);
      f1 = (float)((y2s * 9 + (6.0L * y1) * y2) + y1s * 3);
      f2 = (float)((y1s * 9 + (6.0L * y1) * y2) + y2s * 3);
      ixy = (float)(((long double)x1 - x2) * ((long double)x2 * f1 + (long double)x1 * f2) / 72 + ixy);
    }
    firstSlot = nodeCount[i] + firstSlot + 1;
    wt = areaWeight[i];
    qx = (float)((long double)qx / a);
    qy = (float)((long double)qy / a);
    a = (float)((long double)a * wt);
    ix = (float)((long double)ix * wt);
    iy = (float)((long double)iy * wt);
    ixy = (float)((long double)ixy * wt);
    tA = (float)((long double)tA + a);
    tIx = (float)((long double)tIx + ix);
    tIy = (float)((long double)tIy + iy);
    tIxy = (float)((long double)tIxy + ixy);
    tQx = (float)((long double)a * qx + tQx);
    tQy = (float)((long double)a * qy + tQy);
  }
  xc = (float)((long double)tQy / tA);
  yc = (float)((long double)tQx / tA);
  fputs("AREA=", stdout);
  PrintReal(tA);
  fputs("X CENTROIDE", stdout);
  PrintReal(xc);
  fputs("Y CENTROIDE", stdout);
  PrintReal(yc);
  fputs("IX=", stdout);
  PrintReal((float)(tIx - (long double)yc * yc * tA));
  fputs("IY=", stdout);
  PrintReal((float)(tIy - (long double)xc * xc * tA));
  fputs("IXY=", stdout);
  PrintReal((float)(tIxy - ((long double)tA * xc) * yc));
  return 0;
}
