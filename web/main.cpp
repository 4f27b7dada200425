// The program's entry point in WebAssembly: the routine run on the web platform, in the page's Web
// Worker or under node. In the page the routine is watched: after each answer (when no other waits)
// the section is drawn by velmoras-draw's SVG writer and handed to the page (at the end with the
// failure's report, if any), and each line an answer reads is handed over for the page's transcript.
#include <string>

#include "app/section.h"
#include "app/section_observer.h"
#include "draw/dialogue.h"
#include "draw/svg.h"
#include "lifecycle/run.h"
#include "numeric/settings.h"
#include "platform/web_host.h"
#include "platform/web_platform.h"

namespace {

void Draw(const velmoras::draw::DrawnSection& section) {
  const std::string svg = velmoras::draw::DrawSvg(section);
  velmoras_host_drawing(svg.data(), static_cast<int>(svg.size()));
}

}  // namespace

int main() {
  using namespace velmoras;
  WebPlatform platform(SetUpExtendedArithmetic);
  if (!velmoras_host_watches()) {
    const int status = RunProgram(platform, RunSection);
    velmoras_host_ended(status);
    return status;
  }

  draw::SectionRecorder recorder;
  SectionObserver observer = recorder.Observer();
  // Drawn when the user is to answer next: not while answers typed ahead (a loaded file) wait, since
  // each drawing is as long as the section, and one after each of thousands of answers would not end.
  observer.taken = [&recorder, &platform, taken = std::move(observer.taken)](const Asked& asked, Real value) {
    taken(asked, value);
    if (!platform.KeyWaiting())
      Draw(recorder.section);
  };
  RunState ended;
  const int status = RunProgram(
      platform,
      [&observer](Run& run) {
        run.console.lineRead = [](std::string_view line) {
          velmoras_host_line_read(line.data(), static_cast<int>(line.size()));
        };
        RunObservedSection(run, observer);
      },
      &ended);
  recorder.RunEnded(ended, EndingText(ended));  // a failure's report where the results would stand
  Draw(recorder.section);
  // Told here rather than by the runtime's exit: the build with Asyncify returns from main at its
  // first wait, and its real end is this one.
  velmoras_host_ended(status);
  return status;
}
