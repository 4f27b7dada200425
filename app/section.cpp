// The routine, one statement a line, in the order and grouping in which it is evaluated: each statement
// is evaluated in Extended and stored as a Real; squares and cubes are Power with exponent 2 or 3
// (an edge's statements that have them may take a way in binary64 with products that is certain to
// store the same Reals).
// at(n) marks statement n, the location that a failure of that statement reports. A counting loop is
// its test, its body and its step, each a statement of its own; the test and the step are numbered
// before the body, though the step is evaluated after it.
#include "app/section.h"

#include <memory>

#include "app/section_observer.h"
#include "console/console.h"
#include "console/line_input.h"
#include "lifecycle/run.h"
#include "numeric/power.h"
#include "numeric/products_way.h"
#include "numeric/unchecked.h"

namespace velmoras {
namespace {

// Marks the statement that is evaluated next: a failure from here on reports it.
struct StatementMark {
  RunState& state;
  void operator()(int statement) const { state.statement = statement; }
};

// Reads one answer into target, telling the observer of the question before and of the value after.
// The numbers shown are the ones the question prints.
void InputObserved(Run& run, const SectionObserver& observer, Real& target, Question question, Real area,
                   Real node = 0) {
  const Asked asked{question, area, node};
  if (observer.asking)
    observer.asking(asked);
  InputReal(run.console, target);
  if (observer.taken)
    observer.taken(asked, target);
}

// The square and cube of a stored coordinate, as Power gives them for the routine's statements.
// Power of a Real base with exponent 2 or 3 never faults and depends on the base's bits alone, so
// the values may be formed once, when the coordinate is loaded, and used by every statement of the
// edge.
struct Powers {
  Unchecked square, cube;
};
Powers PowersOf(Real v) { return {Power(v, 2), Power(v, 3)}; }

}  // namespace

// An edge's statements 61 to 66, the products way (numeric/products_way.h): the same statements in
// binary64 with the squares and cubes of the edge's coordinates as products, each value with its size;
// the stores are made, all six, only when each is certain to be the Power way's. Nothing on this way
// faults.
bool EdgeMomentsByProducts(Section& s) {
  const ProductPowers px1 = ProductPowersOf(s.x1), px2 = ProductPowersOf(s.x2);
  const ProductPowers py1 = ProductPowersOf(s.y1), py2 = ProductPowersOf(s.y2);
  const Common x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
  CertainStores stored;
  const Real areaQy = stored(((y2 - y1) * ((px1.square + x1 * x2) + px2.square)) / 6 + s.areaQy);
  const Real areaQx = stored(((x1 - x2) * ((py1.square + y1 * y2) + py2.square)) / 6 + s.areaQx);
  const Real areaIx = stored(((x1 - x2) * (((py1.cube + py1.square * y2) + py2.square * y1) + py2.cube)) / 12 + s.areaIx);
  const Real areaIy = stored(((y2 - y1) * (((px1.cube + px1.square * x2) + px2.square * x1) + px2.cube)) / 12 + s.areaIy);
  const Real f1 = stored((py2.square * 9 + (6 * y1) * y2) + py1.square * 3);
  const Real f2 = stored((py1.square * 9 + (6 * y1) * y2) + py2.square * 3);
  if (!stored.allCertain)
    return false;
  s.areaQy = areaQy;
  s.areaQx = areaQx;
  s.areaIx = areaIx;
  s.areaIy = areaIy;
  s.f1 = f1;
  s.f2 = f2;
  return true;
}

// The same statements the Power way, as the routine writes them, each marked: the way every edge
// would take, and the one taken when the products way is not certain. Their operands are Reals, the
// powers of Reals and small whole numbers (numeric/unchecked.h); each store faults on overflow.
void EdgeMomentsByPower(RunState& state, Section& s) {
  const StatementMark at{state};
  const Powers px1 = PowersOf(s.x1), px2 = PowersOf(s.x2), py1 = PowersOf(s.y1), py2 = PowersOf(s.y2);
  const Unchecked x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
  at(61); s.areaQy = ((y2 - y1) * ((px1.square + x1 * x2) + px2.square)) / 6 + s.areaQy;
  at(62); s.areaQx = ((x1 - x2) * ((py1.square + y1 * y2) + py2.square)) / 6 + s.areaQx;
  at(63); s.areaIx = ((x1 - x2) * (((py1.cube + py1.square * y2) + py2.square * y1) + py2.cube)) / 12 + s.areaIx;
  at(statement::kSecondMomentY); s.areaIy = ((y2 - y1) * (((px1.cube + px1.square * x2) + px2.square * x1) + px2.cube)) / 12 + s.areaIy;
  at(65); s.f1 = (py2.square * 9 + (6 * y1) * y2) + py1.square * 3;
  at(66); s.f2 = (py1.square * 9 + (6 * y1) * y2) + py2.square * 3;
}

namespace {

// One area's six sums over its edges (the area, the first moments, the second moments). The edge's
// statements take the unchecked path: their operands are Reals, the powers of Reals and small whole
// numbers (numeric/unchecked.h); each store still faults on overflow. Statements 61 to 66 go the
// products way when it is certain, else the Power way. (The products are formed afresh for each edge:
// two multiplications cost less than taking over the last edge's through memory.)
void IntegrateArea(Run& run, Section& s) {
  const StatementMark at{run.state};
  at(46); s.areaA = 0;
  at(47); s.areaQy = 0;
  at(48); s.areaQx = 0;
  at(49); s.areaIx = 0;
  at(50); s.areaIy = 0;
  at(51); s.areaIxy = 0;
  at(52); const Real edgeLimit = (s.nodeCount[s.areaIndex] + (-1)) + s.firstSlot;
  at(53); s.edgeSlot = s.firstSlot;
  for (;;) {
    at(54); if (ExceedsLimit(s.edgeSlot, edgeLimit)) break;
    at(56); s.x1 = s.nodeX[s.edgeSlot];
    at(57); s.x2 = s.nodeX[s.edgeSlot + 1];
    at(58); s.y1 = s.nodeY[s.edgeSlot];
    at(59); s.y2 = s.nodeY[s.edgeSlot + 1];
    const Unchecked x1 = s.x1, x2 = s.x2, y1 = s.y1, y2 = s.y2;
    at(60); s.areaA = ((x1 - x2) * (y1 + y2)) / 2 + s.areaA;
    if (!EdgeMomentsByProducts(s))
      EdgeMomentsByPower(run.state, s);
    at(67); s.areaIxy = ((x1 - x2) * (x2 * s.f1 + x1 * s.f2)) / 72 + s.areaIxy;
    at(55); s.edgeSlot = s.edgeSlot + 1;
  }
}

}  // namespace

void RunSection(Run& run) { RunObservedSection(run, SectionObserver{}); }

void RunObservedSection(Run& run, const SectionObserver& observer) {
  Console& console = run.console;
  const StatementMark at{run.state};
  const auto quantities = std::make_unique<Section>();
  Section& s = *quantities;

  // Entry of the section.
  at(1); PrintTextLine(console, "PROGRAMA PARA EL CALCULO DE VELMORAS");
  at(2); s.firstSlot = 1;
  at(3); s.numberingOffset = -1;
  at(4); PrintTextLine(console, "NUMERO DE AREAS");
  at(statement::kAreaCountInput); InputObserved(run, observer, s.areaCount, Question::AreaCount, 0);
  at(statement::kMakeArrays); DimensionArray(run.platform, s.nodeCount, RoundToIndex(s.areaCount));
  at(7); DimensionArray(run.platform, s.areaWeight, RoundToIndex(s.areaCount));
  at(8); const Real entryLimit = s.areaCount;
  at(9); s.areaIndex = 1;
  for (;;) {
    at(10); if (ExceedsLimit(s.areaIndex, entryLimit)) break;
    at(12); s.numberingOffset = s.numberingOffset + 1;
    at(13); PrintText(console, "# NUDOS DEL AREA");
    at(14); PrintReal(console, s.areaIndex);
    at(statement::kNodeCountInput); InputObserved(run, observer, s.nodeCount[s.areaIndex], Question::NodeCount, s.areaIndex);
    at(16); PrintTextLine(console, "PESO AREA MACIZA=1,PESO AREA HUECA=-1");
    at(17); PrintText(console, "PESO DEL AREA");
    at(18); PrintReal(console, s.areaIndex);
    at(statement::kWeightInput); InputObserved(run, observer, s.areaWeight[s.areaIndex], Question::Weight, s.areaIndex);
    at(20); PrintTextLine(console, "COORDENADAS EN SENTIDO ANTIHORARIO");
    at(21); const Real nodeLimit = (s.nodeCount[s.areaIndex] + (-1)) + s.firstSlot;
    at(22); s.slot = s.firstSlot;
    for (;;) {
      at(23); if (ExceedsLimit(s.slot, nodeLimit)) break;
      at(25); PrintText(console, "COORDENADA X NUDO#");
      at(26); PrintReal(console, s.slot - s.numberingOffset);
      at(27); InputObserved(run, observer, s.nodeX[s.slot], Question::NodeX, s.areaIndex, s.slot - s.numberingOffset);
      at(28); PrintText(console, "COORDENADA Y NUDO#");
      at(29); PrintReal(console, s.slot - s.numberingOffset);
      at(30); InputObserved(run, observer, s.nodeY[s.slot], Question::NodeY, s.areaIndex, s.slot - s.numberingOffset);
      at(24); s.slot = s.slot + 1;
    }
    at(31); s.closingSlot = s.nodeCount[s.areaIndex] + s.firstSlot;
    at(statement::kClosingCopy); s.nodeX[s.closingSlot] = s.nodeX[s.firstSlot];
    at(33); s.nodeY[s.closingSlot] = s.nodeY[s.firstSlot];
    at(34); s.firstSlot = s.nodeCount[s.areaIndex] + s.firstSlot + 1;
    at(11); s.areaIndex = s.areaIndex + 1;
  }

  // Each area's sums, weighted and added into the section's totals.
  at(35); s.firstSlot = 1;
  at(36); s.totalA = 0;
  at(37); s.totalIx = 0;
  at(38); s.totalIy = 0;
  at(39); s.totalIxy = 0;
  at(40); s.totalQx = 0;
  at(41); s.totalQy = 0;
  at(42); const Real computeLimit = s.areaCount;
  at(43); s.areaIndex = 1;
  for (;;) {
    at(44); if (ExceedsLimit(s.areaIndex, computeLimit)) break;
    if (observer.summing)
      observer.summing(s.areaIndex);
    IntegrateArea(run, s);
    at(68); s.firstSlot = s.nodeCount[s.areaIndex] + s.firstSlot + 1;
    at(69); s.wt = s.areaWeight[s.areaIndex];
    at(statement::kAreaCentroid); s.areaQx = s.areaQx / s.areaA;
    at(71); s.areaQy = s.areaQy / s.areaA;
    at(72); s.areaA = s.areaA * s.wt;
    at(73); s.areaIx = s.areaIx * s.wt;
    at(74); s.areaIy = s.areaIy * s.wt;
    at(75); s.areaIxy = s.areaIxy * s.wt;
    at(76); s.totalA = s.totalA + s.areaA;
    at(77); s.totalIx = s.totalIx + s.areaIx;
    at(78); s.totalIy = s.totalIy + s.areaIy;
    at(79); s.totalIxy = s.totalIxy + s.areaIxy;
    at(80); s.totalQx = s.areaA * s.areaQx + s.totalQx;
    at(81); s.totalQy = s.areaA * s.areaQy + s.totalQy;
    at(45); s.areaIndex = s.areaIndex + 1;
  }

  // The centroid, the transfer to centroidal axes, and the report.
  if (observer.centring)
    observer.centring();
  at(statement::kCentroid); s.xc = s.totalQy / s.totalA;
  at(83); s.yc = s.totalQx / s.totalA;
  at(84); s.ixc = s.totalIx - Power(s.yc, 2) * s.totalA;
  at(85); s.iyc = s.totalIy - Power(s.xc, 2) * s.totalA;
  at(86); s.ixyc = s.totalIxy - (s.totalA * s.xc) * s.yc;
  if (observer.computed)
    observer.computed(SectionResults{s.totalA, s.xc, s.yc, s.ixc, s.iyc, s.ixyc});
  at(87); PrintText(console, "AREA=");
  at(88); PrintReal(console, s.totalA);
  at(89); PrintText(console, "X CENTROIDE");
  at(90); PrintReal(console, s.xc);
  at(91); PrintText(console, "Y CENTROIDE");
  at(92); PrintReal(console, s.yc);
  at(93); PrintText(console, "IX=");
  at(94); PrintReal(console, s.ixc);
  at(95); PrintText(console, "IY=");
  at(96); PrintReal(console, s.iyc);
  at(97); PrintText(console, "IXY=");
  at(98); PrintReal(console, s.ixyc);
}

}  // namespace velmoras
