#!/usr/bin/python3
# Fills the tracker's empty tables in DATABASE_FOLDER the way an outside program would, with
# python3-dbf, while the tracker is closed: 3 projects with 4 versions between them, 24 tickets
# spread over them in every QA state, and items for each of the 17 pick lists (the Action list in
# the order of the QA levels, so that the automatic QA action has an item for every level).
#
# Usage: fill_tables.py DATABASE_FOLDER (or fill_tables.fill(folder) from another script)
import datetime
import os
import sys

import dbf


def fill(folder):
    def table(name):
        t = dbf.Table(os.path.join(folder, name), codepage='cp1252')
        t.open(dbf.READ_WRITE)
        return t

    day = datetime.date(2024, 3, 1)
    versions = [("Tracker", "1.0"), ("Tracker", "1.1"), ("Billing", "2.0"), ("Portal", "0.9")]
    with table("product.dbf") as projects:
        for name, version in versions:
            projects.append({"name": name, "version": version, "type": "Application", "purpose": name + " " + version,
                             "started": day, "comment": "Made by the session's fixture", "idflag": "#"})

    lists = {
        0: ["Bug", "Feature", "Task"],
        1: ["Interface", "Database", "Reports"],
        2: ["Low", "Normal", "High", "Urgent"],
        3: ["Minor", "Major", "Critical"],
        4: ["Fixed", "Duplicate", "Won't fix"],
        5: ["New (unconfirmed)", "Open", "In progress", "Closed"],
        6: ["Approved", "Rejected", "Pending"],
        7: ["Customer", "Tester", "Developer"],
        8: ["Developer", "Tester", "Manager"],
        9: ["Editor", "Grid", "Export", "Installer"],
        10: ["Always", "Sometimes", "Once"],
        11: ["0%", "25%", "50%", "75%", "100%"],
        12: ["Licensed", "Trial", "Free"],
        13: ["Online", "Serial number"],
        14: ["New", "Assign", "Investigate", "Resolve", "Verify", "Approve", "Close"],
        15: ["Zentivor Ltd", "Outside Co"],
        16: ["Development", "Quality", "Support"],
    }
    names = ["Type", "Category", "Priority", "Severity", "Closed Reason", "Status", "Approval Status", "Origination",
             "Job", "Component", "Reproducibility", "Percent", "Legal Status", "Registration Mode", "Action",
             "Company", "Department"]
    with table("Lists.dbf") as items:
        for kind in range(17):
            for item in lists[kind]:
                items.append({"listid": kind, "listname": names[kind], "listitem": item, "readonly": False,
                              "nodelete": False})

    people = ["Anna Berg", "Bela Kis", "Carla Dunn"]
    with table("Tickets.dbf") as tickets:
        for number in range(24):
            project, version = versions[number % 4]
            level = number % 7
            ticket = {
                "ticketid": "#T%02d" % (number + 1), "product": project, "version": version, "component": "Editor",
                "subject": "Ticket %d of %s %s" % (number + 1, project, version),
                "details": "Steps to see it:\r\n1. start\r\n2. look\r\n", "category": "Interface",
                "priority": "Normal", "severity": "Major", "reportedon": day + datetime.timedelta(days=number),
                "reportedby": people[number % 3], "status": "Closed" if level == 6 else "Open",
                "completed": level == 6, "createdon": day, "createdby": "fixture", "action": lists[14][level],
                "qalevel": level, "history": "Created by the fixture\r\n", "cost": 1.5 * number,
            }
            if level >= 1:
                ticket["investby"] = people[0]
            if level >= 2:
                ticket.update({"investdate": day, "investstat": True})
            if level >= 3:
                ticket.update({"assigned": people[1], "resolvdate": day, "resolvstat": True})
            if level >= 4:
                ticket.update({"verifyby": people[2], "verifydate": day, "verifystat": True})
            if level >= 5:
                ticket.update({"apprstatus": "Approved", "apprdate": day, "apprdby": people[0]})
            if level == 6:
                ticket.update({"finished": day, "result": "Fixed"})
            tickets.append(ticket)


if __name__ == '__main__':
    fill(sys.argv[1])
