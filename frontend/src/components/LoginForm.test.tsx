import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { fake } from "../test/fakeShell";
import { profile } from "../test/fixtures";
import { LoginForm } from "./LoginForm";

vi.mock("../shell", () => import("../test/fakeShell"));

beforeEach(() => fake.reset());

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

const identityField = () => screen.getByPlaceholderText("Ник или почта");
const passwordField = () => screen.getByPlaceholderText("Password");

describe("LoginForm", () => {
  it("shows its texts", () => {
    render(<LoginForm onAuthSuccess={vi.fn()} />);
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Вход VeskoNetwork");
    expect(screen.getByText("Используй ник или почту и пароль от аккаунта на сайте.")).toHaveClass("auth-hint");
    expect(screen.getByRole("button", { name: "Войти в лаунчер" })).toHaveClass("btn", "btn-primary");
    const link = screen.getByRole("link", { name: "Нет аккаунта? Зарегистрироваться на сайте" });
    expect(link).toHaveClass("btn", "btn-link");
    expect(link).toHaveAttribute("href", "https://www.veskonetwork.com/register");
    expect(passwordField()).toHaveAttribute("type", "password");
  });

  it("sends the texts as typed, disables the form while waiting and hands over the session", async () => {
    const reply = deferred<unknown>();
    fake.on("launcher_login", () => reply.promise);
    const onAuthSuccess = vi.fn();
    const user = userEvent.setup();
    render(<LoginForm onAuthSuccess={onAuthSuccess} />);
    await user.type(identityField(), "  Steve ");
    await user.type(passwordField(), "secret{Enter}");
    expect(fake.callsOf("launcher_login")).toEqual([{ identity: "  Steve ", password: "secret" }]);
    expect(screen.getByRole("button", { name: "Проверяем..." })).toBeDisabled();
    expect(identityField()).toBeDisabled();
    expect(passwordField()).toBeDisabled();
    const session = { user: profile(), token: "t" };
    reply.resolve(session);
    await waitFor(() => expect(onAuthSuccess).toHaveBeenCalledWith(session));
    expect(screen.getByRole("button", { name: "Войти в лаунчер" })).toBeEnabled();
  });

  it("shows a failure, keeps the texts and clears the error at the next attempt", async () => {
    const replies = [deferred<unknown>(), deferred<unknown>()];
    let n = 0;
    fake.on("launcher_login", () => replies[n++].promise);
    const user = userEvent.setup();
    render(<LoginForm onAuthSuccess={vi.fn()} />);
    await user.type(identityField(), "Steve");
    await user.type(passwordField(), "bad{Enter}");
    replies[0].reject("Invalid login or password.");
    expect(await screen.findByText("Invalid login or password.")).toHaveClass("msg", "error");
    expect(identityField()).toHaveValue("Steve");
    expect(passwordField()).toHaveValue("bad");
    await user.click(screen.getByRole("button", { name: "Войти в лаунчер" }));
    expect(screen.queryByText("Invalid login or password.")).toBeNull();
    replies[1].reject(new Error("boom"));
    expect(await screen.findByText("boom")).toBeInTheDocument();
  });

  it("does not call the command while a field is empty", async () => {
    fake.on("launcher_login", () => ({}));
    const user = userEvent.setup();
    render(<LoginForm onAuthSuccess={vi.fn()} />);
    await user.type(identityField(), "Steve{Enter}");
    await user.click(screen.getByRole("button", { name: "Войти в лаунчер" }));
    expect(fake.callsOf("launcher_login")).toEqual([]);
  });

  it("opens the registration page in the browser, also while signing in, and shows its failure", async () => {
    fake.on("launcher_login", () => new Promise(() => {}));
    fake.on("plugin:opener|open_url", () => {
      throw "No browser";
    });
    const user = userEvent.setup();
    render(<LoginForm onAuthSuccess={vi.fn()} />);
    await user.type(identityField(), "Steve");
    await user.type(passwordField(), "pw{Enter}");
    const link = screen.getByRole("link", { name: "Нет аккаунта? Зарегистрироваться на сайте" });
    await user.click(link);
    expect(fake.callsOf("plugin:opener|open_url")).toEqual([{ url: "https://www.veskonetwork.com/register" }]);
    expect(await screen.findByText("No browser")).toBeInTheDocument();
    expect(window.location.pathname).toBe("/");
  });
});
