#pragma once
// The NFO viewer: the release's information text in a read-only memo,
// reloaded each time the window is activated. NFO files are DOS text: they
// are decoded as code page 437 (or as UTF-8 when they start with its
// byte-order mark) and shown in a monospace font that has the box-drawing
// and block glyphs, so that their art lines up.

#include "platform/Forms.h"

#include <cstddef>
#include <string>

class TButton;
class TMemo;

class TfrmNFOViewer : public TForm {
public:
  // More than this is not shown: an NFO is a few kilobytes, and a huge file
  // put in its place must not fill the memory through the memo.
  static constexpr size_t MaxShownBytes = 1024 * 1024;

  explicit TfrmNFOViewer(TComponent* AOwner);

  TMemo* NFOMemo;
  TButton* btnClose;

  void FormActivate(TComponent* Sender);
  void btnCloseClick(TComponent* Sender);
};

// The memo's text for an NFO file's bytes, up to DOS's end-of-file mark:
// DOS glyphs in UTF-8 (a file starting with the UTF-8 byte-order mark is
// UTF-8 already), line breaks of any kind as line feeds, without the break
// that ends the last line.
std::string NFOText(const std::string& Bytes);
// Whether the bytes hold DOS's end-of-file mark, after which nothing shows.
bool EndsBeforeItsBytes(const std::string& Bytes);

extern TfrmNFOViewer* frmNFOViewer;
