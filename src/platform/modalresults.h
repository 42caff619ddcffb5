#pragma once
// Modal results of the exchange dialogs and of the commands that run them:
// OK means that the dialog's run ended (each job's Status tells how its
// transfer went), Cancel that the user stopped or closed it.

inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
