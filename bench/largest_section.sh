#!/bin/sh
# Writes the answers of the largest section the node store holds: one area of 32766 nodes (slots 1 to
# 32766, and slot 32767 for the closing copy of the first node), counter-clockwise round the boundary
# of a 2048.25 by 2047.5 rectangle in steps of 0.25, each answer ended by a carriage return.
awk 'BEGIN {
  W = 8193; H = 8190; n = 2 * (W + H)      # steps of 0.25 along each side: 32766 nodes
  printf "1\r%d\r1\r", n
  for (i = 0; i < W; i++) printf "%g\r%g\r", i / 4, 0
  for (j = 0; j < H; j++) printf "%g\r%g\r", W / 4, j / 4
  for (i = 0; i < W; i++) printf "%g\r%g\r", (W - i) / 4, H / 4
  for (j = 0; j < H; j++) printf "%g\r%g\r", 0, (H - j) / 4
}'
