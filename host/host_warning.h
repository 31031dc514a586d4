// An identified warning whose text the host shows as given: Octave's mexWarnMsgIdAndTxt puts
// the plug-in's name before it (and so into lastwarn), where the warning's own words belong.
#ifndef HOST_HOST_WARNING_H
#define HOST_HOST_WARNING_H

namespace host {

void warning(const char* id, const char* text);

}  // namespace host

#endif
