#!/usr/bin/python3
"""The real tarnel, used as a screen reader user would: read and driven through AT-SPI alone.

Starts the local account service on its fixed port and the `tarnel` program, finds every
control by its role and accessible name, and acts through accessible actions and editable
text only (no mouse, no keys, no object names). Run inside scripts/with-a11y-desktop, with
Debian's /usr/bin/python3 and python3-pyatspi.

Each step is a function of STEPS, run in order on one Session; a new check is one more
function in that list. --counts prints the number of named and unnamed items of each screen.
"""
import argparse
import os
import queue
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "..", "..", "..",
                                "scripts", "a11y"))
import gi  # noqa: E402
gi.require_version("Atspi", "2.0")
from gi.repository import GLib  # noqa: E402
import pyatspi  # noqa: E402
import tree  # noqa: E402
from tree import wait_for  # noqa: E402

FIRST = "ana@example.com"
SECOND = "bruno@example.com"


class Service:
    """The local account service on 127.0.0.1:8443 (the port the build's tarnel uses)."""

    def __init__(self, program, cert, key, database):
        self.process = subprocess.Popen(
            [program, "--listen", "127.0.0.1", "--port", "8443", "--cert", cert, "--key", key,
             "--database", database],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_line(r"^listening on https://127\.0\.0\.1:8443$")

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def wait_line(self, pattern):
        deadline = time.monotonic() + tree.CEILING
        regex = re.compile(pattern)
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise tree.Timeout("the account service never logged %s" % pattern)
            try:
                match = regex.match(self.lines.get(timeout=left))
            except queue.Empty:
                continue
            if match:
                return match

    def code_for(self, email):
        return self.wait_line(r"^code for %s: (\d{6})$" % re.escape(email)).group(1)

    def stop(self):
        self.process.kill()
        self.process.wait()


class Session:
    def __init__(self, app, service, counts):
        self.app = app
        self.service = service
        self.show_counts = counts

    # Finding ------------------------------------------------------------------------------
    def all(self, role=None, name=None, prefix=None, within=None, suffix=None):
        found = []
        for _, acc in tree.walk(within or self.app):
            if role is not None and acc.getRoleName() != role:
                continue
            if name is not None and acc.name != name:
                continue
            if prefix is not None and not (acc.name or "").startswith(prefix):
                continue
            if suffix is not None and not (acc.name or "").endswith(suffix):
                continue
            found.append(acc)
        return found

    def find(self, role=None, name=None, prefix=None, within=None, suffix=None):
        found = self.all(role, name, prefix, within, suffix)
        return found[0] if found else None

    def wait(self, role=None, name=None, prefix=None, within=None, suffix=None):
        return wait_for("%s %r" % (role, name or prefix or suffix),
                        lambda: self.find(role, name, prefix, within, suffix))

    def wait_gone(self, role=None, name=None, prefix=None, suffix=None):
        wait_for("%s %r to go" % (role, name or prefix or suffix),
                 lambda: not self.find(role, name, prefix, suffix=suffix))

    def dialog(self, name):
        """The one dialog element of that name (a dialog must not hold a second one)."""
        dialog = self.wait("dialog", name)
        assert len(self.all("dialog")) == 1, "more than one dialog element: %s" % self.all("dialog")
        return dialog

    # Acting --------------------------------------------------------------------------------
    def act(self, acc, action="Press"):
        names = tree.actions(acc)
        assert action in names, "%s offers %s, not %s" % (tree.describe(acc), names, action)
        assert usable(acc), "%s is not usable" % tree.describe(acc)
        acc.queryAction().doAction(names.index(action))

    def press(self, role, name=None, prefix=None, within=None):
        target = self.wait(role, name, prefix, within)
        wait_for("%r to be usable" % (name or prefix), lambda: usable(target))
        self.act(target)
        return target

    def type_into(self, name, text):
        field = self.wait("text", name)
        wait_for("field %r to be usable" % name, lambda: usable(field))
        field.queryEditableText().setTextContents(text)
        wait_for("%r in field %r" % (text, name), lambda: tree.text_of(field) == text)

    def sign_in(self, email):
        self.press("push button", "Continuar con Email")
        self.type_into("Email", email)
        self.press("push button", "Enviar código")
        code = self.service.code_for(email)
        self.type_into("Código de acceso", code)
        self.press("push button", "Iniciar sesión")

    def counts(self, screen):
        if self.show_counts:
            named, unnamed = tree.counts(self.app)
            print("counts %-16s named %3d  unnamed %3d" % (screen, named, unnamed), flush=True)


class NameChanges:
    """The accessible-name changes the program announces, by role, while recording."""

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(self._record, "object:property-change:accessible-name")

    def _record(self, event):
        try:
            self.seen.append((event.source.getRoleName(), event.source.name or ""))
        except Exception:  # the item went before its event was read
            pass

    def pump(self, seconds=0.0):
        """Delivers the events that have arrived (for `seconds` more, to catch late ones)."""
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(tree.POLL)

    def of(self, role):
        self.pump()
        return [name for kind, name in self.seen if kind == role and name]

    def stop(self):
        pyatspi.Registry.deregisterEventListener(self._record, "object:property-change:accessible-name")


def usable(acc):
    return tree.has_state(acc, pyatspi.STATE_ENABLED) and tree.has_state(acc, pyatspi.STATE_SENSITIVE)


def clipboard():
    result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, text=True)
    return result.stdout if result.returncode == 0 else None


# Steps ------------------------------------------------------------------------------------

def gate_texts(s):
    s.wait("push button", "Continuar con Email")
    s.wait("label", "Inicia sesión para guardar tus dispositivos y preferencias de forma segura.")
    s.wait("label", "Tarnel sólo usa tu identidad para crear tu cuenta y sincronizar preferencias.")
    s.counts("gate")


def sign_in_with_the_code(s):
    s.press("push button", "Continuar con Email")
    s.type_into("Email", FIRST)
    s.counts("e-mail form")
    s.press("push button", "Enviar código")
    code = s.service.code_for(FIRST)
    field = s.wait("text", "Email")
    wait_for("the locked e-mail field to be reported disabled", lambda: not usable(field))
    s.type_into("Código de acceso", code)
    s.counts("code form")
    s.press("push button", "Iniciar sesión")


def consent_read_deferred_then_accepted(s):
    s.wait("heading", "Qué datos envía esta app")
    for line in [
        "Para unir este dispositivo a tu red, tarnel envía al servidor de control de tu red:",
        "La dirección IP de malla asignada a este dispositivo.",
        "El nombre de este dispositivo, tal como lo verán los demás.",
        "Las claves públicas WireGuard de este dispositivo y las direcciones por las que se le puede "
        "alcanzar, que el servidor reparte entre los dispositivos de tu red.",
        "No se envía ningún dato a terceros.",
        "tarnel no inspecciona ni registra tu tráfico: la VPN solo transporta paquetes entre tus "
        "dispositivos.",
        "Tu cuenta (correo e identidad de inicio de sesión) se describe en la política de privacidad.",
    ]:
        s.wait("label", line)
    s.counts("consent gate")
    s.press("push button", "Ahora no")
    connect = s.wait("push button", "Conectar")
    wait_for("devices", lambda: s.find("list item", prefix="build-server"))
    assert not usable(connect), "Conectar is usable while the declaration is deferred"
    s.counts("vpn tab, deferred")
    s.press("push button", "Revisar y aceptar")
    s.press("push button", "Aceptar y continuar")
    s.wait_gone("push button", "Revisar y aceptar")
    wait_for("Conectar to be usable", lambda: usable(s.wait("push button", "Conectar")))
    s.wait("status bar", prefix="Desconectado. ")
    s.counts("vpn tab")


def one_announcement_per_change(s):
    """Connecting changes the headline and the status line: one announcement, and one for its
    transient message."""
    status = s.wait("status bar", prefix="Desconectado. ")
    before = status.name
    changes = NameChanges()
    try:
        s.press("push button", "Conectar")
        wait_for("the status to change", lambda: changes.of("status bar"))
        wait_for("a transient message", lambda: changes.of("alert"))
        changes.pump(0.3)  # anything announced twice arrives within this
        status_line = changes.of("status bar")[0].split(". ", 1)[1]
        assert changes.of("status bar")[0] != before
        # Nothing else says the new status line: not its text, not a progress indicator.
        said = [(role, name) for role, name in changes.seen if status_line in name]
        assert sorted(role for role, _ in said) == ["alert", "status bar"], said
    finally:
        changes.stop()


def devices_and_the_ssh_command(s):
    row = s.wait("list item", prefix="build-server")
    assert "Debian 12" in row.name and re.search(r"\b100\.\d+\.\d+\.\d+\b", row.name), row.name
    address = re.search(r"\b100\.\d+\.\d+\.\d+\b", row.name).group(0)
    s.wait("label", "build-server  ·  Debian 12")
    pocket = s.wait("push button", "Copiar SSH, pocket-iphone")
    assert not usable(pocket), "an iPhone offers SSH"
    s.press("push button", "Copiar SSH, build-server", within=row)
    wait_for("the SSH command on the clipboard",
             lambda: clipboard() == "ssh meshop@%s" % address)


def rename_this_device(s):
    s.press("push button", prefix="Nombre: ")
    dialog = s.dialog("Nombre de este dispositivo")
    s.wait("label", prefix="Así te verán los demás dispositivos.", within=dialog)
    field = s.wait("text", "Nombre de este dispositivo", within=dialog)
    wait_for("the field to hold the focus", lambda: tree.has_state(field, pyatspi.STATE_FOCUSED))
    s.type_into("Nombre de este dispositivo", "lector-de-pantalla")
    s.counts("rename dialog")
    s.press("push button", "Guardar", within=dialog)
    s.wait("push button", "Nombre: lector-de-pantalla")


def remove_a_device(s):
    s.press("push button", "Quitar de la red, gaming-pc")
    dialog = s.dialog("¿Quitar gaming-pc?")
    s.wait("label", "Se quitará de la red. Solo reaparece si vuelve a registrarse.", within=dialog)
    s.counts("remove dialog")
    s.press("push button", "Quitar", within=dialog)
    s.wait_gone("list item", prefix="gaming-pc")


def language_picker(s):
    s.press("page tab", "Ajustes")
    s.wait("heading", "Preferencias")
    switch = s.wait("check box", "Conectar automáticamente")
    was = tree.has_state(switch, pyatspi.STATE_CHECKED)
    s.act(switch, "Toggle")
    wait_for("the switch to flip", lambda: tree.has_state(switch, pyatspi.STATE_CHECKED) != was)
    s.counts("settings tab")
    s.press("push button", prefix="Idioma")
    dialog = s.dialog("Idioma")
    current = s.wait("push button", "Español", within=dialog)
    assert tree.has_state(current, pyatspi.STATE_CHECKED), tree.describe(current)
    s.counts("language picker")
    s.press("push button", "English", within=dialog)
    s.wait("heading", "Preferences")
    s.press("push button", prefix="Language")
    dialog = s.dialog("Language")
    english = s.wait("push button", "English", within=dialog)
    assert tree.has_state(english, pyatspi.STATE_CHECKED), tree.describe(english)
    assert not tree.has_state(s.find("push button", "Español", within=dialog), pyatspi.STATE_CHECKED)
    s.press("push button", "Español", within=dialog)
    s.wait("heading", "Preferencias")


def second_account_switch_and_sign_out(s):
    def account(email):
        """The account's row: its name (or "Cuenta Tarnel"), then its address."""
        return s.wait("push button", suffix=", " + email)

    s.press("page tab", "Cuentas")
    s.wait("heading", "Cuentas")
    assert tree.has_state(account(FIRST), pyatspi.STATE_CHECKED), tree.describe(account(FIRST))
    s.counts("accounts tab")
    s.press("push button", "Añadir otra cuenta")
    s.counts("adding an account")
    s.sign_in(SECOND)
    wait_for("the new account to be the active one",
             lambda: tree.has_state(account(SECOND), pyatspi.STATE_CHECKED))
    assert not tree.has_state(account(FIRST), pyatspi.STATE_CHECKED)
    s.act(account(FIRST))
    dialog = s.dialog("Opciones de la cuenta")
    s.counts("account options")
    s.press("push button", "Usar esta cuenta", within=dialog)
    wait_for("the first account to be active again",
             lambda: tree.has_state(account(FIRST), pyatspi.STATE_CHECKED))
    s.act(account(FIRST))
    dialog = s.dialog("Opciones de la cuenta")
    s.press("push button", "Cerrar sesión", within=dialog)
    s.wait_gone("push button", suffix=", " + FIRST)
    assert tree.has_state(account(SECOND), pyatspi.STATE_CHECKED)


STEPS = [
    gate_texts,
    sign_in_with_the_code,
    consent_read_deferred_then_accepted,
    one_announcement_per_change,
    devices_and_the_ssh_command,
    rename_this_device,
    remove_a_device,
    language_picker,
    second_account_switch_and_sign_out,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tarnel", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--counts", action="store_true")
    args = parser.parse_args()

    state = os.path.join(os.environ.get("HOME", "/tmp"), "service")
    os.makedirs(state, exist_ok=True)
    service = Service(args.service, args.cert, args.key, os.path.join(state, "accounts.sqlite"))
    env = dict(os.environ, LANG="es_ES.UTF-8", LC_ALL="es_ES.UTF-8")
    program = subprocess.Popen([args.tarnel], env=env, cwd=os.path.dirname(args.tarnel))
    started = time.monotonic()
    failed = None
    try:
        session = Session(tree.find_application("tarnel"), service, args.counts)
        for step in STEPS:
            begun = time.monotonic()
            try:
                step(session)
            except Exception as error:
                failed = step.__name__
                print("FAIL %s: %s" % (step.__name__, error), flush=True)
                print(tree.dump(session.app), flush=True)
                break
            print("ok   %s (%.1f s)" % (step.__name__, time.monotonic() - begun), flush=True)
    finally:
        program.terminate()
        try:
            program.wait(timeout=tree.CEILING)
        except subprocess.TimeoutExpired:
            program.kill()
        service.stop()
    print("%s in %.1f s" % ("failed" if failed else "passed", time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
