// The program's one routine: the dialogue that takes the section, the edge-by-edge integration of each
// area, the weighted totals, the transfer to the centroid and the report.
#pragma once

#include "numeric/array.h"
#include "numeric/real.h"

namespace velmoras {

struct Run;
struct RunState;

// Slots of the node-slot store: every slot that RoundToIndex can give, 0 to 32767.
inline constexpr std::size_t kNodeSlots = 32768;

// The routine's quantities, all Reals, all 0 at start (value-initialised).
struct Section {
  // Entry of the section.
  Real areaCount;                         // number of areas, as typed
  RealArray nodeCount;                    // slot i: number of nodes of area i
  RealArray areaWeight;                   // slot i: weight of area i (+1 solid, -1 hole, other: scale)
  FixedRealArray<kNodeSlots> nodeX;       // node-slot store: area after area, each area's nodes then a
  FixedRealArray<kNodeSlots> nodeY;       // closing copy of its first node; slot 0 unused
  Real firstSlot;                         // slot of the current area's first node
  Real numberingOffset;                   // slot - numberingOffset is the node number shown
  Real areaIndex;                         // counter of the area loops
  Real slot;                              // counter of the node loop
  Real closingSlot;                       // slot that closes the current area's polygon
  // One area's integration, about the input axes.
  Real areaA, areaQy, areaQx, areaIx, areaIy, areaIxy;
  Real x1, y1, x2, y2;                    // the current edge
  Real f1, f2;                            // partial sums of the product-of-inertia term
  Real edgeSlot;                          // counter of the edge loop
  // The section's totals and results.
  Real totalA, totalIx, totalIy, totalIxy, totalQx, totalQy;
  Real wt;                                // weight of the current area
  Real xc, yc;                            // centroid
  Real ixc, iyc, ixyc;                    // second moments and product of inertia about the centroid
};

// The statements that the tests cite: a failure reports "at address 1000:" and the failing
// statement's number in hex. The routine marks each of these with the name, every other statement
// with its number.
namespace statement {
inline constexpr int kAreaCountInput = 5;   // InputReal: the number of areas
inline constexpr int kMakeArrays = 6;       // DimensionArray of nodeCount, to the rounded area count
inline constexpr int kNodeCountInput = 15;  // InputReal: an area's number of nodes
inline constexpr int kWeightInput = 19;     // InputReal: an area's weight
inline constexpr int kClosingCopy = 32;     // nodeX of the closing slot gets the first node's X
inline constexpr int kSecondMomentY = 64;   // an edge's term of areaIy
inline constexpr int kAreaCentroid = 70;    // areaQx / areaA, the area's own centroid
inline constexpr int kCentroid = 82;        // xc = totalQy / totalA, the section's centroid
}  // namespace statement

// An edge's statements 61 to 66 (the first and second moments and the product of inertia's two partial
// sums), from the edge's coordinates in s and the sums so far, either way. The products way stores the
// six results and returns true when each store is certain to be the Power way's; else it stores
// nothing and returns false. The Power way marks each statement in state as it goes, and faults as the
// routine does.
bool EdgeMomentsByProducts(Section& s);
void EdgeMomentsByPower(RunState& state, Section& s);

// Runs the routine from the title line to the last result line. Every failure unwinds from the
// failing statement; run.state.statement names it.
void RunSection(Run& run);

}  // namespace velmoras
