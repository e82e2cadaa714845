/*
 * Copies the user's SID out of the process token.
 */
#include "platform/WindowsUser.h"

#include <windows.h>

std::vector<unsigned char> CurrentUserSid() {
  HANDLE Token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &Token)) return {};
  DWORD Size = 0;
  ::GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
  // The size just reported covers both the TOKEN_USER structure and the SID it points to.
  std::vector<unsigned char> Buffer(Size);
  const bool Got = Size > 0 && ::GetTokenInformation(Token, TokenUser, Buffer.data(), Size, &Size);
  ::CloseHandle(Token);
  if (!Got) return {};
  const auto* User = reinterpret_cast<const TOKEN_USER*>(Buffer.data());
  const DWORD SidLength = ::GetLengthSid(User->User.Sid);
  const auto* Sid = static_cast<const unsigned char*>(User->User.Sid);
  // The SID lies inside Buffer, which ends with this function, so its bytes are copied out.
  return std::vector<unsigned char>(Sid, Sid + SidLength);
}
