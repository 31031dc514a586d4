// Texts for the layer's error codes.
#ifndef CPX_ERROR_TEXT_H
#define CPX_ERROR_TEXT_H

namespace cpx {

// Null for a code the layer does not know.
const char* errorText(int code);

}  // namespace cpx

#endif
