"use strict";

// The web interface's page: the tracker's status read once a second, the
// day chart from the journal, and the commands. Every text the program
// sends (the place's name, the reports, the journal's texts) goes into the
// page as text, never as markup: the place's name is the operator's own.
(function () {
    const kStatusEvery = 1000; // ms between the end of one reading and the next
    const kJournalEvery = 30000; // today's chart, read again
    // A reading that has had no answer by then: the program does not answer.
    const kReadTimeout = 5000;
    // A wrong key is answered only after a wait that doubles up to 8 s, so a
    // command's answer, and a new key's, is waited for longer than a reading's.
    const kCommandTimeout = 10000;
    const kKeyItem = "zenitra.webKey";
    const kSvg = "http://www.w3.org/2000/svg";

    const byId = (id) => document.getElementById(id);

    // ---- Words ---------------------------------------------------------

    // Automatic run's state: the word shown, and the look it is shown in.
    const kAutomaticWords = {
        "idle": ["kapalı", "kapali"],
        "running": ["çalışıyor", "calisiyor"],
        "halted": ["durdu", "durdu"],
        "waiting-for-morning": ["sabahı bekliyor", "bekliyor"],
    };
    const kHomingWords = ["kurtarılıyor, başlangıca dönüyor", "donuyor"];
    const kManualWords = {
        "idle": "kapalı",
        "forward": "ileri",
        "backward": "geri",
        "taken-over": "reset devraldı",
    };
    const kEventWords = {
        "program-start": "Program başladı",
        "place": "Yer",
        "program-end": "Program kapandı",
        "manual-start": "Manuel çalışma başladı",
        "manual-end": "Manuel çalışma bitti",
        "reset-start": "Reset başladı",
        "night-return": "Gece dönüşü",
        "reset-end": "Reset bitti",
        "automatic-start": "Otomatik çalışma başladı",
        "automatic-stop": "Otomatik çalışma durdu",
        "automatic-halted": "Otomatik çalışma kesildi",
        "waiting-for-morning": "Sabahı bekliyor",
        "automatic-resumed": "Otomatik çalışma yeniden başladı",
        "move-start": "İleri hareket başladı",
        "move-end": "İleri hareket bitti",
        "jog-start": "Kalibrasyon başladı",
        "jog-end": "Kalibrasyon bitti",
        "forward-end-switch": "İleri uç anahtarı kapalı",
        "both-lines-on": "İki sürüş hattı birden açık",
        "both-lines-on-end": "İki sürüş hattı birden açık: bitti",
        "motor-watch": "Motor gözetimi durdurdu",
        "drive-guard": "Program yanıtsız kaldı, motor durduruldu",
        "port-failure": "Port arızası",
        "port-recovered": "Port düzeldi",
        "sun-message": "Güneş uyarısı",
        "sun-message-end": "Güneş uyarısı bitti",
        "timer-error": "Zamanlayıcı hatası",
        "timer-error-end": "Zamanlayıcı hatası bitti",
        "report": "Rapor",
        "report-end": "Rapor bitti",
    };
    // What stopped the motor against the operator's wish: marked in red.
    const kFaultEvents = new Set(["both-lines-on", "motor-watch", "drive-guard", "port-failure",
        "timer-error"]);
    // The chart's lines show these already; marks for them would hide the lines.
    const kUnmarkedEvents = new Set(["sample", "move-start", "move-end"]);
    // Automatic run's rows, which hold the sun's target, and those that end it.
    const kRunRows = new Set(["sample", "move-start", "move-end", "automatic-resumed"]);
    const kRunEnds = new Set(["automatic-stop", "program-start", "program-end"]);

    const kOneDecimal = new Intl.NumberFormat("tr-TR",
        {minimumFractionDigits: 1, maximumFractionDigits: 1});
    const kFourDecimals = new Intl.NumberFormat("tr-TR",
        {minimumFractionDigits: 4, maximumFractionDigits: 4});

    function degrees(value, format) {
        return typeof value === "number" ? (format || kOneDecimal).format(value) + "°" : "—";
    }

    function twoDigits(value) {
        return String(value).padStart(2, "0");
    }

    // "+03:00" of an offset in minutes.
    function offsetText(minutes) {
        const sign = minutes < 0 ? "-" : "+";
        const whole = Math.abs(minutes);
        return sign + twoDigits(Math.floor(whole / 60)) + ":" + twoDigits(whole % 60);
    }

    // The program's clock as it tells it, in its own zone: never the browser's.
    // "2026-06-21T09:00:02.911+03:00" gives its day, "2026-06-21", its date
    // and its time as shown, and the hours since its midnight.
    function clockParts(text) {
        const found = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?/.exec(text || "");
        if (!found)
            return null;
        const [, year, month, day, hour, minute, second, fraction] = found;
        return {
            day: year + "-" + month + "-" + day,
            date: day + "." + month + "." + year,
            time: hour + ":" + minute + ":" + second,
            hours: Number(hour) + Number(minute) / 60 +
                (Number(second) + Number(fraction || 0)) / 3600,
        };
    }

    // Days from `from` to `to`, both "YYYY-MM-DD".
    function daysBetween(from, to) {
        const utc = (day) => Date.UTC(Number(day.slice(0, 4)), Number(day.slice(5, 7)) - 1,
            Number(day.slice(8, 10)));
        return Math.round((utc(to) - utc(from)) / 86400000);
    }

    function setText(id, text) {
        const element = byId(id);
        if (element.textContent !== text)
            element.textContent = text;
        return element;
    }

    // ---- The key -------------------------------------------------------

    // Kept for this page's address alone: localStorage is the origin's own.
    function storedKey() {
        try {
            return window.localStorage.getItem(kKeyItem) || "";
        } catch (error) {
            return "";
        }
    }

    function keepKey(key) {
        try {
            if (key)
                window.localStorage.setItem(kKeyItem, key);
            else
                window.localStorage.removeItem(kKeyItem);
        } catch (error) {
            // A browser that keeps nothing asks again after a reload.
        }
        showKeyState();
    }

    function showKeyState() {
        const kept = storedKey() !== "";
        setText("anahtar-bilgisi", kept ? "Anahtar kayıtlı" : "Anahtar yok");
        setText("anahtar-degistir", kept ? "Değiştir" : "Gir");
        byId("anahtar-unut").hidden = !kept;
    }

    function askForKey(message) {
        const form = byId("anahtar-formu");
        const said = byId("anahtar-mesaji");
        said.textContent = message || "";
        said.hidden = !message;
        if (form.hidden) {
            form.hidden = false;
            byId("anahtar").focus();
        }
    }

    function isWrongKey(answer) {
        return answer.status === 403 && answer.json !== null &&
            answer.json.error === "the key is wrong";
    }

    // What a refused answer says of the key, with the key's field opened
    // for it; null when the key was not the trouble. `purpose` is what the
    // key was wanted for: "komut vermek". The field repeats it, unless
    // `toldAbove`: a command's answer stands just above the field.
    function keyTrouble(answer, purpose, toldAbove) {
        let said = null;
        if (answer.status === 401) {
            said = "Anahtar gerekli: " + purpose + " için web anahtarını girin.";
        } else if (isWrongKey(answer)) {
            // Sent again, it would only be answered later each time. A key
            // kept since the request went stays.
            if (storedKey() === answer.key)
                keepKey("");
            said = "Anahtar yanlış: " + purpose + " için doğru web anahtarını girin.";
        }
        if (said)
            askForKey(toldAbove ? "" : said);
        return said;
    }

    // ---- Asking the program --------------------------------------------

    class NoAnswer extends Error {}

    // One request, given up after `how.timeout` ms (a reading's by
    // default), with `how.key` or else the key kept, if any; `how.body` is
    // POSTed as JSON; `how.asBlob` takes a good answer's body as it is.
    // Throws NoAnswer when the program does not answer in time.
    async function ask(path, how) {
        const controller = new AbortController();
        const timer = window.setTimeout(() => controller.abort(), how.timeout || kReadTimeout);
        const request = {
            headers: {},
            signal: controller.signal,
            cache: "no-store",
            credentials: "omit",
        };
        const key = how.key || storedKey();
        if (key)
            request.headers["Authorization"] = "Bearer " + key;
        if (how.body) {
            request.method = "POST";
            request.headers["Content-Type"] = "application/json";
            request.body = JSON.stringify(how.body);
        }
        try {
            const response = await fetch(path, request);
            const answer = {status: response.status, json: null, blob: null, key: key};
            const isJson = (response.headers.get("Content-Type") || "")
                .startsWith("application/json");
            if (how.asBlob && response.ok)
                answer.blob = await response.blob();
            else if (isJson)
                answer.json = await response.json();
            return answer;
        } catch (error) {
            throw new NoAnswer(String(error));
        } finally {
            window.clearTimeout(timer);
        }
    }

    // A key entered is tried on the status before it is kept: a wrong one
    // kept would be sent with every reading, each answered later than the last.
    async function tryKey(key) {
        askForKey("Anahtar deneniyor…");
        let said;
        try {
            const answer = await ask("/api/status", {key: key, timeout: kCommandTimeout});
            if (answer.status === 200) {
                keepKey(key);
                byId("anahtar-formu").hidden = true;
                showAnswer("Anahtar kaydedildi.", "iyi");
                loadJournal();
                return;
            }
            // The key kept before, if any, stays.
            said = isWrongKey(answer) ? "Anahtar yanlış: bu, programın web anahtarı değil." :
                refusalText(answer);
        } catch (error) {
            if (!(error instanceof NoAnswer))
                throw error;
            said = "Program yanıt vermiyor: anahtar denenemedi.";
        }
        askForKey(said);
    }

    // A refusal told in Turkish; the server's own reason is in English.
    function refusalText(answer) {
        const reason = answer.json && typeof answer.json.error === "string" ?
            answer.json.error : "";
        return "Sunucu isteği geri çevirdi (HTTP " + answer.status + ")" +
            (reason ? ": " + reason : "");
    }

    // ---- The status ----------------------------------------------------

    let programClock = ""; // as the last status told it
    let programDay = null;
    let journalKept = true;
    let shownReports = null;

    function showWarning(text) {
        const warning = byId("uyari");
        if (text)
            warning.textContent = text;
        warning.hidden = !text;
    }

    function showStale(stale) {
        document.body.classList.toggle("bayat", stale);
    }

    function showRuns(runs) {
        const automatic = byId("otomatik");
        const [word, look] = runs.homingForAutomaticRun ? kHomingWords :
            (kAutomaticWords[runs.automatic] || [String(runs.automatic), "kapali"]);
        if (automatic.textContent !== word) {
            automatic.textContent = word;
            automatic.className = "durum durum-" + look;
        }
        const during = (on) => on ? "sürüyor" : "yok";
        setText("manuel", kManualWords[runs.manual] || String(runs.manual));
        setText("reset-durumu", during(runs.resetting));
        setText("gece-donusu", during(runs.nightReturn));
        setText("kalibrasyon", during(runs.jogging));
        setText("port-arizasi", runs.portFailureHeld ? "var: hareket durduruldu" : "yok");
        byId("iki-hat").hidden = !runs.bothDrivesOn;
    }

    // A switch closed, a drive line on: each stands out when active.
    function showLine(id, active, activeWord, restWord) {
        const element = setText(id, active ? activeWord : restWord);
        element.classList.toggle("etkin", Boolean(active));
    }

    function showLines(lines) {
        showLine("hat-s4", lines.s4HomeEnd, "kapalı", "açık");
        showLine("hat-s5", lines.s5ForwardEnd, "kapalı", "açık");
        showLine("hat-s3", lines.s3Reed, "kapalı", "açık");
        showLine("hat-d0", lines.d0, "açık", "kapalı");
        showLine("hat-d1", lines.d1, "açık", "kapalı");
    }

    function showSun(sun) {
        const note = byId("gunes-notu");
        if (!sun) {
            for (const id of ["gunes-yukseklik", "gunes-azimut", "gunes-dogus", "gunes-batis"])
                setText(id, "—");
            note.textContent = "Güneşin konumu otomatik çalışmanın ilk hesabıyla gelir.";
            note.hidden = false;
            return;
        }
        setText("gunes-yukseklik", degrees(sun.altitudeDeg));
        setText("gunes-azimut", degrees(sun.azimuthDeg));
        setText("gunes-dogus", sun.sunrise || "—");
        setText("gunes-batis", sun.sunset || "—");
        const day = {"never-sets": "Güneş bugün batmıyor.", "never-rises": "Güneş bugün doğmuyor."};
        note.textContent = day[sun.day] || "";
        note.hidden = !day[sun.day];
    }

    function showPlace(place) {
        if (!place) {
            setText("yer-adi", "Yer alanları sayıya çevrilemiyor");
            for (const id of ["yer-enlem", "yer-boylam", "yer-dilim", "yer-yaz-saati"])
                setText(id, "—");
            return;
        }
        const side = (value, plus, minus) => typeof value === "number" ?
            degrees(Math.abs(value), kFourDecimals) + " " + (value < 0 ? minus : plus) : "—";
        setText("yer-adi", String(place.name));
        setText("yer-enlem", side(place.latitudeDeg, "K", "G"));
        setText("yer-boylam", side(place.longitudeDeg, "D", "B"));
        setText("yer-dilim", "UTC" + offsetText(place.zoneOffsetMin) + " (" +
            (place.zoneName ? String(place.zoneName) : "elle seçildi") + ")");
        const summer = place.daylightSavingMin;
        const sign = summer < 0 ? "-" : "+";
        setText("yer-yaz-saati", !summer ? "yok" : summer % 60 === 0 ?
            sign + Math.abs(summer) / 60 + " saat" : sign + Math.abs(summer) + " dakika");
    }

    function showReports(shown, reports) {
        setText("rapor-metni", shown ? String(shown) : "Rapor yok");
        const key = JSON.stringify([shown, reports]);
        if (key === shownReports)
            return;
        shownReports = key;
        // The shown report stands above; the list holds the others that
        // still hold, oldest first.
        const list = byId("raporlar");
        list.replaceChildren();
        for (const report of reports) {
            if (report === shown)
                continue;
            const item = document.createElement("li");
            item.textContent = String(report);
            list.append(item);
        }
    }

    function showWebOptions(web) {
        const control = Boolean(web && web.control);
        byId("otomatik-calistir").hidden = !control;
        byId("reset").hidden = !control;
        byId("denetim-yok").hidden = control;
        const kept = Boolean(web && web.journal);
        if (kept !== journalKept) {
            journalKept = kept;
            loadJournal();
        }
    }

    function showStatus(status) {
        showWebOptions(status.web);
        programClock = String(status.programClock || "");
        const clock = clockParts(programClock);
        setText("saat-tarih", clock ? clock.date : "—");
        setText("saat-zaman", clock ? clock.time : "—");
        setText("motor-acisi", degrees(status.motorAngleDeg));
        setText("hedef-aci", typeof status.targetAngleDeg === "number" ?
            degrees(status.targetAngleDeg) : "sayı değil");
        showRuns(status.runs || {});
        showLines(status.lines || {});
        showSun(status.sun);
        showPlace(status.place);
        showReports(status.statusReport, Array.isArray(status.reports) ? status.reports : []);
        if (clock)
            followProgramDay(clock.day);
    }

    async function readStatus() {
        try {
            const answer = await ask("/api/status", {});
            if (answer.status === 200 && answer.json) {
                showStatus(answer.json);
                showWarning(null);
                showStale(false);
            } else {
                showStale(true);
                const trouble = keyTrouble(answer, "durumu okumak", false);
                if (trouble) {
                    showWarning(trouble);
                } else if (answer.status === 503) {
                    showWarning("Program henüz durum bildirmedi.");
                } else {
                    showWarning(refusalText(answer));
                }
            }
        } catch (error) {
            if (!(error instanceof NoAnswer))
                throw error;
            showStale(true);
            showWarning("Program yanıt vermiyor: son bilinen durum gösteriliyor.");
        } finally {
            window.setTimeout(readStatus, kStatusEvery);
        }
    }

    // ---- Commands ------------------------------------------------------

    const kCommands = [
        ["tumunu-durdur", "stop-all"],
        ["otomatik-calistir", "automatic-start"],
        ["otomatik-durdur", "automatic-stop"],
        ["reset", "reset"],
    ];

    function showAnswer(text, look) {
        const answer = byId("komut-yaniti");
        answer.textContent = text;
        answer.className = "yanit" + (look ? " yanit-" + look : "");
    }

    function commandAnswerText(answer) {
        const json = answer.json || {};
        const text = typeof json.text === "string" ? json.text : "";
        switch (json.outcome) {
        case "done":
            return [text || "Yapıldı.", "iyi"];
        case "already-so":
            return ["Zaten öyle: " + text, "iyi"];
        case "refused":
            return ["Yapılmadı: " + text, "kotu"];
        case "no-answer":
            return ["Program komuta zamanında yanıt vermedi: " + text, "kotu"];
        }
        const trouble = keyTrouble(answer, "komut vermek", true);
        if (trouble)
            return [trouble, "kotu"];
        if (answer.status === 403)
            return ["Program bu komutu web'den almıyor (--web-control ile başlatılmadı).", "kotu"];
        return [refusalText(answer), "kotu"];
    }

    async function sendCommand(button, command) {
        button.disabled = true;
        showAnswer("Gönderiliyor: " + button.textContent + "…", "");
        try {
            const answer = await ask("/api/command",
                {body: {command: command}, timeout: kCommandTimeout});
            const [text, look] = commandAnswerText(answer);
            showAnswer(text, look);
        } catch (error) {
            if (!(error instanceof NoAnswer))
                throw error;
            showAnswer("Program yanıt vermiyor: komutun yapılıp yapılmadığı bilinmiyor.", "kotu");
        } finally {
            button.disabled = false;
        }
        // The command's row, and what it started, on the chart at once.
        loadJournal();
    }

    // ---- The journal and its day chart ---------------------------------

    const kNoJournal = "Günlük tutulmuyor (program --journal ile başlatılınca tutulur).";

    let chosenDay = null;
    let journalTimer = null;
    let journalAsked = 0; // an older answer that comes late is dropped
    let chart = null; // {day, rows}: what the chart draws

    function showJournalState(text) {
        setText("gunluk-durumu", text);
    }

    // Follows the program's day while today is shown, past midnight too.
    function followProgramDay(day) {
        if (day === programDay)
            return;
        const following = chosenDay === null || chosenDay === programDay;
        programDay = day;
        const input = byId("gun");
        input.max = day;
        if (following)
            chooseDay(day);
    }

    function chooseDay(day) {
        chosenDay = day;
        byId("gun").value = day;
        byId("csv-yaniti").hidden = true;
        setText("olay-ayrintisi", kEventHint);
        chart = null;
        drawChart();
        loadJournal();
    }

    async function loadJournal() {
        window.clearTimeout(journalTimer);
        journalTimer = null;
        const day = chosenDay;
        for (const id of ["gunluk-ust", "grafik"])
            byId(id).hidden = !journalKept;
        if (!journalKept) {
            showJournalState(kNoJournal);
            return;
        }
        if (day === null)
            return;
        const asked = ++journalAsked;
        try {
            const answer = await ask("/api/journal/" + day, {});
            if (asked !== journalAsked)
                return;
            showJournal(day, answer);
        } catch (error) {
            if (!(error instanceof NoAnswer))
                throw error;
            if (asked === journalAsked)
                showJournalState("Program yanıt vermiyor: günlük okunamadı.");
        }
        if (asked === journalAsked && day === programDay)
            journalTimer = window.setTimeout(loadJournal, kJournalEvery);
    }

    function showJournal(day, answer) {
        const json = answer.json;
        if (answer.status !== 200 || !json) {
            const trouble = keyTrouble(answer, "günlüğü okumak", false);
            showJournalState(trouble ? trouble : answer.status === 404 ? kNoJournal :
                refusalText(answer));
            return;
        }
        if (json.error) {
            showJournalState("Günlük okunamadı: " + String(json.error));
            return;
        }
        if (!json.found) {
            chart = null;
            drawChart();
            showJournalState("Bu gün için günlük yok.");
            return;
        }
        const rows = Array.isArray(json.rows) ? json.rows : [];
        let said = rows.length + " satır";
        if (json.skipped)
            said += ", " + json.skipped + " bozuk satır atlandı";
        if (json.truncated)
            said += "; günün yalnızca ilk " + rows.length + " satırı gösteriliyor";
        showJournalState(said + ".");
        chart = {day: day, rows: rows};
        drawChart();
    }

    async function downloadCsv() {
        const said = byId("csv-yaniti");
        const day = chosenDay;
        if (day === null)
            return;
        const tell = (text) => {
            said.textContent = text;
            said.hidden = false;
        };
        try {
            const answer = await ask("/api/journal/" + day + ".csv",
                {timeout: kCommandTimeout, asBlob: true});
            if (answer.status === 200 && answer.blob) {
                // The key goes in a header, which a plain link cannot send:
                // the file is fetched, then handed to the browser to keep.
                const url = URL.createObjectURL(answer.blob);
                const link = document.createElement("a");
                link.href = url;
                link.download = "zenitra-" + day + ".csv";
                document.body.append(link);
                link.click();
                link.remove();
                window.setTimeout(() => URL.revokeObjectURL(url), 60000);
                tell("İndirildi: " + link.download);
                return;
            }
            const trouble = keyTrouble(answer, "günlüğü indirmek", false);
            tell(trouble ? trouble : answer.status === 404 ?
                "Bu gün için günlük dosyası yok." : refusalText(answer));
        } catch (error) {
            if (!(error instanceof NoAnswer))
                throw error;
            tell("Program yanıt vermiyor: dosya indirilemedi.");
        }
    }

    function svg(name, attributes, parent) {
        const element = document.createElementNS(kSvg, name);
        for (const [attribute, value] of Object.entries(attributes))
            element.setAttribute(attribute, String(value));
        if (parent)
            parent.append(element);
        return element;
    }

    // The least of `steps` that leaves at least `room` pixels between ticks.
    function tickStep(span, pixels, room, steps) {
        for (const step of steps) {
            if (pixels * step / span >= room)
                return step;
        }
        return steps[steps.length - 1];
    }

    function hoursText(hours) {
        const minutes = Math.round(hours * 60);
        return twoDigits(Math.floor(minutes / 60) % 24) + ":" + twoDigits(minutes % 60);
    }

    function eventText(row) {
        const clock = clockParts(row.programClock);
        const word = kEventWords[row.event] || String(row.event);
        const text = row.text ? String(row.text) : "";
        return (clock ? clock.time + " " : "") + word + (text ? ": " + text : "");
    }

    const kEventHint = "Bir olayın yazısı için işaretine dokunun.";

    // The marks within a touch of each other tell their rows together: the
    // rows of one moment (a start and its report) lie on one spot.
    const kTouch = 8; // px

    function showEvents(marks, touched) {
        const near = marks.filter((mark) => Math.abs(mark.x - touched.x) <= kTouch &&
            Math.abs(mark.y - touched.y) <= kTouch);
        setText("olay-ayrintisi", near.map((mark) => mark.text).join("\n"));
    }

    // The day's rows as the chart's points: hours since the day's midnight.
    // The target field holds the sun's target only while automatic run is
    // on; before, it holds whatever was typed or left there, and the run's
    // first rows still hold that until its first tick has calculated.
    function chartPoints(day, rows) {
        const points = [];
        let running = false;
        let leftOver = null; // the field as the run found it, while it still holds
        for (const row of rows) {
            const target = typeof row.targetAngleDeg === "number" ? row.targetAngleDeg : null;
            if (row.event === "automatic-start") {
                running = false;
                leftOver = target;
            } else if (kRunEnds.has(row.event)) {
                running = false;
                leftOver = null;
            } else if (leftOver !== null && target !== leftOver) {
                running = true;
                leftOver = null;
            } else if (leftOver === null && kRunRows.has(row.event)) {
                running = true;
            }
            const clock = clockParts(row.programClock);
            if (!clock)
                continue;
            points.push({
                hours: clock.hours + 24 * daysBetween(day, clock.day),
                panel: typeof row.motorAngleDeg === "number" ? row.motorAngleDeg : null,
                target: running ? target : null,
                row: row,
            });
        }
        return points;
    }

    // A path through the points' values, broken where a value is missing.
    function linePath(points, value, x, y) {
        let path = "";
        let drawing = false;
        let count = 0;
        for (const point of points) {
            const v = value(point);
            if (v === null) {
                drawing = false;
                continue;
            }
            path += (drawing ? "L" : "M") + x(point.hours).toFixed(1) + " " + y(v).toFixed(1);
            drawing = true;
            ++count;
        }
        return {path: path, count: count};
    }

    function drawChart() {
        const holder = byId("grafik");
        holder.replaceChildren();
        const points = chart ? chartPoints(chart.day, chart.rows) : [];
        // The legend and the marks' texts go with a chart.
        for (const id of ["lejant", "olay-ayrintisi"])
            byId(id).hidden = points.length === 0;
        const width = holder.clientWidth;
        const height = holder.clientHeight;
        if (points.length === 0 || width === 0 || height === 0)
            return;

        // The hours the rows cover, today's up to now, out to the ticks
        // around them: the morning so far fills the chart.
        let first = points[0].hours;
        let last = points[points.length - 1].hours;
        if (chart.day === programDay) {
            const now = clockParts(programClock);
            if (now)
                last = Math.max(last, now.hours);
        }
        const left = 40;
        const right = 24;
        const top = 10;
        const bottom = 30;
        const minuteStep = tickStep(Math.max(last - first, 0.25) * 60, width - left - right, 52,
            [1, 2, 5, 10, 15, 20, 30, 60, 120, 180, 240, 360]);
        first = Math.max(0, Math.floor(first * 60 / minuteStep) * minuteStep / 60);
        last = Math.min(24, Math.max(first * 60 + minuteStep, Math.ceil(last * 60 / minuteStep) *
            minuteStep) / 60);

        const values = [];
        for (const point of points) {
            if (point.panel !== null)
                values.push(point.panel);
            if (point.target !== null)
                values.push(point.target);
        }
        let low = values.length ? Math.floor(Math.min(...values) / 10) * 10 : 0;
        let high = values.length ? Math.ceil(Math.max(...values) / 10) * 10 : 180;
        if (high - low < 20)
            high = low + 20;

        const x = (hours) => left + (hours - first) / (last - first) * (width - left - right);
        const y = (value) => top + (high - value) / (high - low) * (height - top - bottom);

        const picture = svg("svg", {
            "id": "grafik-svg",
            "width": width,
            "height": height,
            "viewBox": "0 0 " + width + " " + height,
            "role": "img",
        }, holder);
        svg("title", {}, picture).textContent = "Panel açısı ve hedef açı, günün saatlerine göre";

        const grid = svg("g", {"class": "izgara"}, picture);
        const angleStep = tickStep(high - low, height - top - bottom, 26,
            [5, 10, 15, 30, 45, 60, 90]);
        for (let value = Math.ceil(low / angleStep) * angleStep; value <= high;
            value += angleStep) {
            svg("line", {"x1": left, "x2": width - right, "y1": y(value), "y2": y(value)}, grid);
            svg("text", {"x": left - 6, "y": y(value) + 4, "class": "eksen-y"}, grid)
                .textContent = value + "°";
        }
        for (let minutes = Math.ceil(first * 60 / minuteStep) * minuteStep;
            minutes <= last * 60 + 1e-6; minutes += minuteStep) {
            const hours = minutes / 60;
            svg("line", {"x1": x(hours), "x2": x(hours), "y1": top, "y2": height - bottom}, grid);
            svg("text", {"x": x(hours), "y": height - bottom + 16, "class": "eksen-x"}, grid)
                .textContent = hoursText(hours);
        }
        svg("text", {"x": width - right, "y": height - 2, "class": "eksen-adi"}, grid)
            .textContent = "saat";

        const target = linePath(points, (point) => point.target, x, y);
        svg("path", {"d": target.path, "class": "hedef-cizgisi"}, picture);
        const panel = linePath(points, (point) => point.panel, x, y);
        svg("path", {"d": panel.path, "class": "panel-cizgisi", "data-noktalar": panel.count},
            picture);

        const group = svg("g", {"class": "olaylar"}, picture);
        const marks = [];
        for (const point of points) {
            if (kUnmarkedEvents.has(point.row.event))
                continue;
            const shown = {
                x: x(point.hours),
                y: y(point.panel !== null ? point.panel : high),
                text: eventText(point.row),
            };
            marks.push(shown);
            const mark = svg("g", {
                "class": kFaultEvents.has(point.row.event) ? "olay ariza" : "olay",
                "tabindex": 0,
                "data-olay": String(point.row.event),
            }, group);
            svg("title", {}, mark).textContent = shown.text;
            // A finger's width to touch, a dot to see.
            svg("circle", {"cx": shown.x, "cy": shown.y, "r": 11, "class": "olay-alani"}, mark);
            svg("circle", {"cx": shown.x, "cy": shown.y, "r": 4, "class": "olay-noktasi"}, mark);
            for (const type of ["click", "focus", "mouseenter"])
                mark.addEventListener(type, () => showEvents(marks, shown));
        }
    }

    let drawPending = false;
    function drawChartSoon() {
        if (drawPending)
            return;
        drawPending = true;
        window.requestAnimationFrame(() => {
            drawPending = false;
            drawChart();
        });
    }

    // ---- Wiring --------------------------------------------------------

    function start() {
        for (const [id, command] of kCommands) {
            const button = byId(id);
            button.addEventListener("click", () => sendCommand(button, command));
        }
        byId("anahtar-formu").addEventListener("submit", (event) => {
            event.preventDefault();
            const field = byId("anahtar");
            const key = field.value.trim().toLowerCase();
            if (!/^[0-9a-f]{32}$/.test(key)) {
                askForKey("Anahtar yanlış: 32 onaltılık haneden (0-9, a-f) oluşur.");
                return;
            }
            field.value = "";
            tryKey(key);
        });
        byId("anahtar-degistir").addEventListener("click", () => {
            const form = byId("anahtar-formu");
            if (form.hidden)
                askForKey("");
            else
                form.hidden = true;
        });
        byId("anahtar-unut").addEventListener("click", () => {
            keepKey("");
            showAnswer("Anahtar bu tarayıcıdan silindi.", "");
        });
        byId("gun").addEventListener("change", (event) => {
            if (event.target.value)
                chooseDay(event.target.value);
        });
        byId("bugun").addEventListener("click", () => {
            if (programDay)
                chooseDay(programDay);
        });
        byId("csv-indir").addEventListener("click", downloadCsv);
        new ResizeObserver(drawChartSoon).observe(byId("grafik"));
        showKeyState();
        readStatus();
    }

    start();
})();
